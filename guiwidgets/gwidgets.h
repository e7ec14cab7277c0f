// The data widgets' operations that the toolkit calls back: the toolkit lies below
// the widgets and reaches them through its hooks, which a program that links the
// widgets fills once at start-up.
#pragma once

// Points the toolkit's widget hooks at the panel, the selection list and the
// widgets' start-ups; before guistart.
void install_widget_hooks();
