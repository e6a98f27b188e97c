/*
 * Hands the whole process, its arguments and its exit code to LumividApp::main.
 */
#include "app/shell/lumivid_app.h"

int main(int argc, char** argv) { return lumivid::LumividApp::main(argc, argv); }
