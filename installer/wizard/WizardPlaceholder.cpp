// Keeps the wizard library non-empty until its first window lands.
namespace wizard {
int PlaceholderSymbol = 0;
}
