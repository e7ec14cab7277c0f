// The data widgets' operations that the toolkit calls back: the toolkit lies below
// the widgets and reaches them through its hooks, which a program that links the
// widgets fills once at start-up.
#pragma once

// Points the toolkit's widget hooks at the panel and the selection list.
void install_widget_hooks();
