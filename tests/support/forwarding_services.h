// DOS services that pass every call on, for tests that change one of them.
#pragma once

#include "dos/wrapper.h"

using ForwardingServices = dos::ServicesWrapper;
