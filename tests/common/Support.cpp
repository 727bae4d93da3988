// Test support library (fakes live in headers; this file gives the library a body).
#include "FakeClock.h"
#include "FakeMessageBoxes.h"
#include "FakeSoundOutput.h"
