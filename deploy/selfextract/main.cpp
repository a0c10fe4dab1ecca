// vexotrader_setup: the one file a user downloads; unpacks and starts the installer.
#include "deploy/selfextract/setup_steps.h"

int main() { return vexo::deploy::SelfExtractMain(); }
