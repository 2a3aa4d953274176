// How a placeholder was declared while services were still being built: weak, so that the
// change building one could land before it deleted the placeholder.
#define VELKOR_PENDING __attribute__((weak))

// A placeholder of a service that the other file of this library also builds: the archive
// the placeholder check must refuse.
VELKOR_PENDING int PlantedService() { return 0; }
// A placeholder whose name the other file builds with another parameter type.
VELKOR_PENDING int PlantedLookup(int slot) { return slot; }
// A placeholder nothing builds: a service left undone.
VELKOR_PENDING int PlantedLeftOver() { return 0; }
