// Placeholder bodies of this subsystem's services until the code that builds them lands.
// Each is removed by the change that implements it.
