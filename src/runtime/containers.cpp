// Module globals of the string stacks.
#include "runtime/containers.h"

String c_Stack2::m_NIL;
