// The settings page's steps the browser tests share: opening the page and
// one of its sections, and giving a new operator an access.

export async function openSettings(page) {
  await page.getByRole("button", { name: "Configuración", exact: true }).click();
  await page.getByRole("heading", { name: "Configuración", level: 2 }).waitFor();
}

// Opens (or closes) the section `title` and answers its region.
export async function openSection(page, title) {
  await page.getByRole("button", { name: `Abrir o cerrar configuración: ${title}` }).click();
  return page.getByRole("region", { name: title });
}

// Fills the "Crear operador POS" form in the open "Accesos de operadores"
// region `accesses` and answers the form, not yet sent.
export async function fillOperatorForm(accesses, { name, username, email, password }) {
  await accesses.getByRole("button", { name: "+ Crear operador" }).click();
  const form = accesses.getByRole("form", { name: "Crear operador POS" });
  await form.getByLabel("Nombre del operador").fill(name);
  await form.getByLabel("Nombre de usuario").fill(username);
  await form.getByLabel("Correo del operador").fill(email);
  await form.getByLabel("Clave inicial").fill(password);
  await form.getByLabel("Confirmar clave").fill(password);
  return form;
}

// Creates the operator and waits until the service has given the access.
export async function createOperator(accesses, operator) {
  const form = await fillOperatorForm(accesses, operator);
  await form.getByRole("button", { name: "Crear acceso" }).click();
  await accesses.getByText(`${operator.name} ya puede ingresar al POS. ¡Equipo listo para vender!`).waitFor();
}
