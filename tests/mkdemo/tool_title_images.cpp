// The demo builder's own code, built into the test program (one source per
// file, as the tool compiles them).
#include "mkdemo/title_images.cpp"
