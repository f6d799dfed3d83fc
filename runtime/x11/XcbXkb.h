#pragma once
// xcb's XKB header, which names a member `explicit`: not a name C++ lets it use.
#define explicit explicitComponents
#include <xcb/xkb.h>
#undef explicit
