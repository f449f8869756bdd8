#pragma once
// Resource ids of Quorvel.exe, shared by Quorvel.rc and the code.
// The first icon is the one Explorer shows for the exe.
#define IDI_QUORVEL 1
