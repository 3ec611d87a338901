export function EmptyWorkspace({ canCreateProduct, onCreateProduct }: { canCreateProduct: boolean; onCreateProduct(): void }) {
  return (
    <div className="shell-empty">
      <p className="shell-empty__kicker">Sin tareas abiertas</p>
      <h2 className="shell-empty__title">Abre una tarea para comenzar</h2>
      <p className="shell-empty__text">Usa el menú lateral o el botón + de la barra superior.</p>
      {canCreateProduct ? (
        <button type="button" className="shell-button shell-button--primary" onClick={onCreateProduct}>
          Crear producto
        </button>
      ) : null}
    </div>
  );
}
