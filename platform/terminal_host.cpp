#include "platform/terminal_host.h"
