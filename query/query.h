// The query language: tokens, the parser into a postfix program, the word
// sets read from the index, the evaluation, the history and the Query
// command.
#pragma once

#include <cstdint>

// Byte-wise stop-word tree lookup (the words of notindex.wds).
bool is_stop_word(const char* word);
// Loads notindex.wds (current directory, then the program's directory) with
// the open index's word characters.  0; -1 out of memory; -2 not found.
int load_query_stop_words();
void release_stop_words();

// The next token of the parse buffer: start on text, or continue where the
// previous call stopped when text is null.  Returns the token, or null at
// the end (or at an invalid word or an unclosed phrase).
char* next_token(char* text);

// Parses the parse buffer into the postfix program.  0; -1 with
// ix.error_message and ix.error_position set.
int parse_query(char* buffer);

// Fills word set w from the word index (exact word, prefix, stop word).
void load_word_set(int w);

// Runs the postfix program over the word sets into the result set.
// 0; -1 on a program that cannot be evaluated.
int evaluate_query();

// Runs the parsed query (or takes its stored result from the history) and
// rebuilds the file list.  0; -1 when no file matches; -2 when the index
// cannot be read now (it changed or is being changed).
int execute_query();

// The Query command: prompts until a query has been run or cleared.
void run_query();
// Draws the query line (the top row).
void show_query_line();
// Drops the query; the result set becomes the limit mask; the list is rebuilt.
void clear_query();

// Empties the history (an index was opened).
void clear_history();
