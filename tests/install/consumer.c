/*
 * Exits with 0 when the package's name and function count match, otherwise 1.
 */
#include <string.h>

#include "zavo.h"

int main(void) { return strcmp(package_name(), "zavo") == 0 && functions_count() == 2 ? 0 : 1; }
