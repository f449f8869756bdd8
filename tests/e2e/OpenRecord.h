#pragma once
// e2ectl open-record: a double click on a record of Quorvel's page "接收记录",
// and what the shell opened for it.
#include <string>
#include <vector>

#include <windows.h>

// Shows the record page, double-clicks the row whose name column reads name,
// waits (at most limitMs, the bound on a hang) until new top-level windows of
// other programs have appeared, no more come for a second and each of titles
// is the title of one of them (a program may show a title of its own, such as
// an untitled document's, until it has loaded the file), prints each as
// "opened<TAB>CLASS<TAB>TITLE" (UTF-8) and closes it. Exit 0 when something
// opened, 1 when nothing did, 3 when there is no such window or row.
int OpenRecord(const std::wstring& name, DWORD limitMs, const std::vector<std::wstring>& titles = {});
