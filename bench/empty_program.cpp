// The least a program can cost: started, ending at once. zuv_wallclock
// times it beside zuv (linked the same way), so that the machine's speed at
// the moment of a run can be read off the table.
int main() { return 0; }
