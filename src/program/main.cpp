// The program's entry. The window, threads and drill are started here once
// the presentation layer exists.
int main() { return 0; }
