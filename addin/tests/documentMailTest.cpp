#include "controllerFixture.h"
