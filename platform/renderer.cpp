#include "platform/renderer.h"
