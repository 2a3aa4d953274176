// A library of a lower floor that calls a routine only the library above it defines: the
// dependency the floor check must refuse.
int PlantedHighService();
int PlantedLowService() { return PlantedHighService() + 1; }
