// A stand-in program for the icon tests while the application itself is not built: it links
// the same icon object as the application and does nothing else.
int main() {
    return 0;
}
