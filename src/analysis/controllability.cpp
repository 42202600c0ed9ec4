#include "import/ruua.h"

void truua::makeCTR() {}
void truua::makeOBS() {}
void truua::makeCTDR(const telset&, const tidsetmap&, const telset&, telset& LCTDR) { LCTDR.clear(); }
