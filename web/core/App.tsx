import { AppRoot } from "./entry/AppRoot";

export function App() {
  return <AppRoot />;
}
