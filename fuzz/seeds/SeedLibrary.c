// A small shared library whose file is the seed for the library-file harness: a dynamic
// section, a symbol table, read-only data and a little code, and no C library.
const char seedName[] = "seed";
int seedCounter = 3;

int SeedAdd(int a, int b) { return a + b + seedCounter; }
const char* SeedName(void) { return seedName; }
