#include "import/ruua.h"

void truua::findTIR() {}
void truua::findTOR() {}
