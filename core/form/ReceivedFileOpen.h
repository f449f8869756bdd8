#pragma once
// A double click on a record of the page "接收记录" opens its received file.
#include "platform/Platform.h"

namespace qv {

// DBGridEh1DblClick for the record whose "File" column is file: the shell
// opens it when it is an existing file; a file that was moved or deleted, a
// folder, or a record without a target opens nothing. True when opened.
bool DBGridEh1DblClick(Platform& p, const Text& file);

}  // namespace qv
