// The navigator: the layer between the selection trees and the sources of their
// directory listings, by numbered slot.
#pragma once

// The navigator's start-up: nothing to set up yet; -1.
int init_nav();
