#include "import/ruua.h"

void truua::findI(std::ostream&) {}
