import "./entry.css";

// The tenant setup wizard arrives in a later version; until then the route
// says so instead of opening the sign-in screen.
export default function TenantSetupPending() {
  return (
    <main className="setup-pending">
      <div className="setup-pending__card">
        <p className="setup-pending__kicker">Configuración inicial</p>
        <h1 className="setup-pending__title">La creación de negocios todavía no está disponible</h1>
        <p className="setup-pending__text">
          Muy pronto podrás crear tu negocio desde aquí, paso a paso. Si ya tienes un usuario, ingresa desde el inicio de sesión.
        </p>
        <a className="setup-pending__link" href="/">
          Ir al inicio de sesión
        </a>
      </div>
    </main>
  );
}
