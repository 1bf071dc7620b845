#include "platform/key_decoder.h"
