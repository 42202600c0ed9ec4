// Linked with the whole of one library and what that library links: the
// program builds only where every object of the library finds what it uses
// in the libraries it names.
int main() { return 0; }
