#include "app/globals.h"

// Built at start-up like the product's, on the scripted machine's default.
Screen theScreen;
Mouse theMouse;
