#include "import/ruua.h"

void truua::makeSCORE() {}
void truua::makeSCAN() {}
