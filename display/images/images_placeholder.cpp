// Replaced as this layer is built.
