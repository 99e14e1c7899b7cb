// Stand-in: the POSIX types that ini_file.h names.
#pragma once
#include <sys/types.h>
typedef int uid_t;
typedef int gid_t;
