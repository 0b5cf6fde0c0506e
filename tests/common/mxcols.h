// The former name of the matrix fixture: new tests include mxfixture.h.
#pragma once

#include "mxfixture.h"

namespace mxcols = mxfixture;
