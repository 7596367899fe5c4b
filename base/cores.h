// How many cores this process may run on: what every stage that splits its
// work over threads asks first.
#pragma once

// The machine's cores that the process is allowed (a container or taskset
// holds it to fewer), at least one.
unsigned usable_cores();
