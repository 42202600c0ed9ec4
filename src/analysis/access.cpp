#include "import/ruua.h"

void truua::findTDR() {}
void truua::findTRV() {}
tid truua::check_testable() { return 0; }
