#pragma once
// Symbol visibility: the library is built with hidden symbols; only what carries
// CORVANE_API is part of the binary interface.
#if defined(CORVANE_SHARED)
#  if defined(CORVANE_BUILDING)
#    define CORVANE_API __attribute__((visibility("default")))
#  else
#    define CORVANE_API __attribute__((visibility("default")))
#  endif
#else
#  define CORVANE_API
#endif
