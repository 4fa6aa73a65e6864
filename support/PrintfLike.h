// SPDX-License-Identifier: Apache-2.0
// printf-style checks on the common library's formatting calls; mingw's own "printf" is
// msvcrt's, which the build does not use.
#pragma once

#ifdef __MINGW32__
#define KELTO_PRINTF_LIKE(f, a) __attribute__((format(gnu_printf, f, a)))
#else
#define KELTO_PRINTF_LIKE(f, a) __attribute__((format(printf, f, a)))
#endif
