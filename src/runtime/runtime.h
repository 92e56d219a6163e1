// The runtime core in one include: collector, strings, arrays, containers, console and
// errors, math and random numbers.
#pragma once

#include "runtime/array.h"
#include "runtime/containers.h"
#include "runtime/errors.h"
#include "runtime/gc.h"
#include "runtime/numbers.h"
#include "runtime/string.h"
