// Until the dialogue exists, the program only ends.
int main() { return 0; }
