// PNG resources by id (filled in below).
