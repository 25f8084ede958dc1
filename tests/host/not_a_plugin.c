/* A shared library without the entry points of a fit-function plug-in. */
int not_a_plugin(void) { return 0; }
