#pragma once

// The Windows API, without the parts and macros (min, max) that clash with the C++ library and Qt.
// Include it only inside #ifdef Q_OS_WIN.
#define WIN32_LEAN_AND_MEAN
#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>
