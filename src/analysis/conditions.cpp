#include "import/ruua.h"

void truua::makeMI() {}
