#pragma once
// xcb's XKB header, which names a member `explicit`: not a name C++ lets it use.
// clang warns of any keyword made a macro; here it is meant, for this one header.
#ifdef __clang__
#pragma clang diagnostic push
#pragma clang diagnostic ignored "-Wkeyword-macro"
#endif
#define explicit explicitComponents
#include <xcb/xkb.h>
#undef explicit
#ifdef __clang__
#pragma clang diagnostic pop
#endif
