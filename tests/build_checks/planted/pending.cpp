// A placeholder of a service that the other file of this library also builds: the archive
// the placeholder check must refuse.
__attribute__((weak)) int PlantedService() { return 0; }
// A placeholder whose name the other file builds with another parameter type.
__attribute__((weak)) int PlantedLookup(int slot) { return slot; }
// A placeholder nothing builds: a service left undone.
__attribute__((weak)) int PlantedLeftOver() { return 0; }
