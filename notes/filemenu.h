// The File menu: Load, Save, Clear, Name, Import and Export.
#pragma once

void file_menu();
